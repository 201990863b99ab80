// Replaced by the column store.
