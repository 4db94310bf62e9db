/*
 * Splits a line into words held in two alternating copies of it. Runs of letters, digits,
 * underscores and dots form words, quotes enclose a word, blanks and bytes from 128 up separate
 * words, and any other character is a one-character word. Each word is ended by writing a
 * terminator into its copy, and the readers report nothing until split has run.
 */
#include "scripting/WordList.h"

#include <cstring>

#include "base/TextHelpers.h"

namespace {
enum WordClass { WC_END = 0, WC_SEPARATOR = 1, WC_QUOTE = 2, WC_WORD = 3 };

int wordClassOf(unsigned char c) {
    if (c == 0) return WC_END;
    if (c <= 32 || c >= 128) return WC_SEPARATOR;
    if (c == '"' || c == '\'') return WC_QUOTE;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.')
        return WC_WORD;
    return 256 + c;
}
} // namespace

void WordList::addWord(int start, int end, int wordClass) {
    if (count_ >= kMaxWords) return;
    // Alternating copies keep neighbours apart: in a+b, the words a and + are terminated in
    // different copies, so neither terminator overwrites the next word's first character.
    char* copy = copies_[count_ % 2];
    copy[end] = '\0';
    words_[count_].text = copy + start;
    words_[count_].start = start;
    words_[count_].wordClass = wordClass;
    ++count_;
}

int WordList::split(const char* line) {
    count_ = 0;
    if (!line) return -1;
    size_t length = std::strlen(line);
    // The copies hold 256 bytes, so the 250-character limit keeps the line and its terminator
    // inside them.
    if (length == 0 || length > static_cast<size_t>(kMaxLineLength)) return -1;
    std::memcpy(line_, line, length + 1);
    std::memcpy(copies_[0], line, length + 1);
    std::memcpy(copies_[1], line, length + 1);

    const unsigned char* s = reinterpret_cast<const unsigned char*>(line_);
    int i = 0;
    for (;;) {
        int cls = wordClassOf(s[i]);
        if (cls == WC_END) break;
        if (cls == WC_SEPARATOR) {
            ++i;
        } else if (cls == WC_QUOTE) {
            int start = i + 1;
            int j = start;
            // Either quote character closes the word, whichever one opened it.
            while (s[j] && wordClassOf(s[j]) != WC_QUOTE)
                ++j;
            if (!s[j]) break; // not closed before the end of the line: dropped
            addWord(start, j, WC_QUOTE);
            i = j + 1;
        } else if (cls == WC_WORD) {
            int start = i;
            while (wordClassOf(s[i]) == WC_WORD)
                ++i;
            addWord(start, i, WC_WORD);
        } else {
            // The stored class is 256 plus the character, so callers can tell which punctuation
            // the word was.
            addWord(i, i + 1, cls);
            ++i;
        }
    }
    return count_;
}

int WordList::isWord(int i, const char* name) const {
    if (i < 0 || i >= count_ || !name) return -1;
    if (std::strlen(name) > static_cast<size_t>(kMaxLineLength)) return -1;
    int r = compareNoCase(words_[i].text, name);
    return r;
}
