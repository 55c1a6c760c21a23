// Test peers and data generators live in this library.
