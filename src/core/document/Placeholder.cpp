// The data document arrives here.
