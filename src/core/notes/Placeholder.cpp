// Replaced by the notes.
