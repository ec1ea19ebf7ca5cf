// Only here to compile the tests' shared precompiled header.
