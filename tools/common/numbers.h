// The number words of the content tools' text formats, one reading for all
// of them: a decimal number that is the whole word ("12", "-3", "0.25",
// "1e3"), finite and inside the range the caller gives. Hexadecimal, blanks,
// "inf" and "nan" are refused.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <string>

inline bool Tool_Number(const std::string& word, double lo, double hi, double* out) {
    if (word.empty() || word.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(word.c_str(), &end);
    if (errno != 0 || *end != '\0' || !(v >= lo && v <= hi)) return false;
    *out = v;
    return true;
}

// A whole number inside [lo, hi] ("12" and "12.0" both give 12).
inline bool Tool_Whole(const std::string& word, int lo, int hi, int* out) {
    double v = 0;
    if (!Tool_Number(word, lo, hi, &v) || v != double(int(v))) return false;
    *out = int(v);
    return true;
}
