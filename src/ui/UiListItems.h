#pragma once
// The rows of a list window: texts of up to 127 characters in a table of
// fixed size. A list longer than the table keeps its first rows.
class UiListItems {
  public:
    static constexpr int kMaxItems = 256;
    static constexpr int kItemSize = 128;

    // Appends a row (cut to 127 characters); -1 when the table is full.
    int add(const char* text);
    // Removes every row.
    void clear() { total = 0; }
    int count() const { return total; }
    // The row's text, or null outside 0..count-1.
    const char* item(int index) const;

  private:
    char items[kMaxItems][kItemSize] = {};
    int total = 0;
};
