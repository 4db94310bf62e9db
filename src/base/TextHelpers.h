#pragma once
// Small text helpers shared by the readers and the scripting system.
#include <cstddef>
#include <cstdio>

// The extension of a file name: the text after the last "." (null when there is no ".").
const char* fileExtension(const char* name);

// The file part of a path: the text after the last "\", "/" or ":".
const char* filePart(const char* path);

// Cuts trailing characters with codes up to 32 (blanks, line ends, control codes) in place.
void trimTrailing(char* text);

// n * r / 32767 in single precision with r a draw from 0 to 32767: a value
// from 0 to n, n itself only for the top draw.
float randomUpTo(float n);

// Copies at most size-1 characters of src into dst and always terminates it.
void copyText(char* dst, size_t size, const char* src);

// Case-insensitive comparison of two ASCII texts; 0 when equal.
int compareNoCase(const char* a, const char* b);

// fgets for the text files the program reads (performance definitions, takes,
// image lists, pixel fonts). They come from a desktop whose text mode reads a
// CR LF pair as LF, so this does the same: a CR directly before LF is dropped,
// and the buffer then holds exactly what a text-mode read would have given.
// Files must be opened in binary mode. Returns buf, or null at end of file.
char* readTextLine(char* buf, int size, std::FILE* file);
