// A text's destination chosen by its reader: a reader that learns a text's length only as it reads
// it asks the destination for room, so the text lands once, in place, whatever holds it (a string
// class of the caller's, a buffer inside a larger structure).
#pragma once

class IStringFiller {
public:
    // A writable buffer for n characters and a terminator, or null when the room cannot be had;
    // n = 0 makes the text empty. The reader writes the n characters and the terminator.
    virtual wchar_t* pszGetBuffer(int n) = 0;

protected:
    ~IStringFiller() = default;
};
