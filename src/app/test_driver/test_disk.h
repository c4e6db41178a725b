// A disk for the end-to-end tests that can run out of space at their word,
// built only into builds made with the tests: the till's database files are
// written through it, under their cipher, and while it is full every write
// fails as a full disk fails, leaving what is already on disk as it was.
// Never part of a shop's build.
#pragma once

// Put under every database opened from now on; call before the till opens
// its database. Doing it again changes nothing.
bool installTestDisk();
// While full, each write to a database file fails with "disk is full".
// False when the disk was not put under the databases.
bool setTestDiskFull(bool full);
