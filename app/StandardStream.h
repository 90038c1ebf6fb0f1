#pragma once
#include <QIODevice>
#include <cstdio>
#include <memory>

// Standard output or standard error (stream) as a device for a QTextStream, which hands it UTF-8: written as
// it is to a file or a pipe; on Windows, to a console as UTF-16 (WriteConsoleW), so that every name shows as
// typed whatever the console's code page. A write that fails makes the stream's status say so. One
// implementation a system (StandardStream_posix.cpp, StandardStream_win.cpp).
std::unique_ptr<QIODevice> openStandardStream(std::FILE* stream);
