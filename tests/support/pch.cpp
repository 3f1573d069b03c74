// Holds the precompiled header every test program shares (tests/CMakeLists.txt: qvtest_pch).
