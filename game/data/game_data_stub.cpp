// The program library; see the folders.
