// Replaced by the liquid-handler events.
