/*
 * Packs colours into one int and unpacks them, and converts to and from QColor; alpha is dropped
 * both ways.
 */
#pragma once

#include <QColor>

// Colours travel as one number: red + green * 256 + blue * 65536.
constexpr int RGB(int r, int g, int b) {
    // Each channel is masked to 8 bits, so an out-of-range value wraps: 256 becomes 0 and -1
    // becomes 255.
    return (r & 0xff) | ((g & 0xff) << 8) | ((b & 0xff) << 16);
}
constexpr int GetRValue(int c) {
    return c & 0xff;
}
constexpr int GetGValue(int c) {
    return (c >> 8) & 0xff;
}
constexpr int GetBValue(int c) {
    return (c >> 16) & 0xff;
}

inline QColor toQColor(int c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline int fromQColor(const QColor& q) {
    return RGB(q.red(), q.green(), q.blue());
}
