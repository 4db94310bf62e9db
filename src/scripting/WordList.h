#pragma once
// Cuts one line of text (at most 250 characters) into at most 255 words. The
// machine reads compiled instructions with it, event sources their event
// descriptions, providers the names they are asked about, and the small text
// formats their lines.
class WordList {
  public:
    static constexpr int kMaxLineLength = 250;
    static constexpr int kMaxWords = 255;

    WordList() = default;
    // Words point into the list's own copies of the line.
    WordList(const WordList&) = delete;
    WordList& operator=(const WordList&) = delete;

    // Word count, or -1 (and no words) when line is null, empty or longer than 250 characters.
    int split(const char* line);
    int count() const { return count_; }
    // The text of word i, or null outside 0..count-1.
    const char* word(int i) const { return (i >= 0 && i < count_) ? words_[i].text : nullptr; }
    // Offset in the line where word i starts; 0 outside.
    int wordStart(int i) const { return (i >= 0 && i < count_) ? words_[i].start : 0; }
    // The class of the run word i came from; 0 outside.
    int wordClass(int i) const { return (i >= 0 && i < count_) ? words_[i].wordClass : 0; }
    // 0 when word i equals name ignoring case; -1 when i is outside or name is
    // longer than 250 characters; otherwise the nonzero comparison result.
    int isWord(int i, const char* name) const;

  private:
    struct Word {
        const char* text;
        int start;
        int wordClass;
    };
    void addWord(int start, int end, int wordClass);

    char line_[kMaxLineLength + 1] = {};
    // Word k lives in copy k mod 2, so terminating a word in place never cuts
    // into the word that follows it.
    char copies_[2][256] = {};
    Word words_[kMaxWords] = {};
    int count_ = 0;
};
