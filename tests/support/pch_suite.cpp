// A suite of no tests of its own, built only to make the precompiled headers that every suite
// takes (tests/CMakeLists.txt); its main is the shared one.
