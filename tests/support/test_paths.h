#pragma once
// Where a test finds the build it runs in and the checkout it came from, read
// at run time: nothing compiled into a test names a folder, so the same test
// compiles to the same object in any clone and the compiler cache can hand it
// from one clone to the next.

#include <QString>

// The build folder: TILL_BUILD_DIR as CTest sets it, else the nearest folder
// above the program that holds a CMakeCache.txt.
QString testBuildDir();

// The checkout: TILL_SOURCE_DIR as CTest sets it, else the source folder the
// build's cache names.
QString testSourceDir();

// A file of the checkout, by its path from the checkout's top.
QString testSourcePath(const QString& relative);

// The till program of this build.
QString tillfrontPath();
