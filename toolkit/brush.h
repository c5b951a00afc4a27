#pragma once

#include <QBrush>
#include <memory>
#include <utility>

#include "toolkit/color.h"

// A solid brush. Brushes are shared and counted: whoever keeps one holds a
// std::shared_ptr, and dropping the last reference releases it.
class TBrush {
public:
    explicit TBrush(int nColor) : nColor_(nColor), brush_(toQColor(nColor)) {}
    // A patterned or gradient brush; nColor is its main colour.
    TBrush(int nColor, QBrush brush) : nColor_(nColor), brush_(std::move(brush)) {}

    int nColor() const { return nColor_; }
    const QBrush& qbrush() const { return brush_; }

    static std::shared_ptr<TBrush> New(int nColor) { return std::make_shared<TBrush>(nColor); }

private:
    int nColor_;
    QBrush brush_;
};

using TBrushRef = std::shared_ptr<TBrush>;
