// Keeps every folder library non-empty while it grows.
