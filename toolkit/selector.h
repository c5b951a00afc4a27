#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "toolkit/color.h"

// A row of options on a track with a thumb, in a rounded box: the slot-length
// selector of the explorer panel. Options count from 1.
class TSelex : public QWidget {
public:
    // One vertical band of the background: share of the height, top and bottom colour.
    struct Band {
        double nFraction;
        int nColorTop;
        int nColorBottom;
    };

    TSelex(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight,
           std::vector<QString> aOptions, int nOption);

    int nOption() const { return nOption_; }
    const std::vector<QString>& aOptions() const { return options_; }
    QString OptionText(int n) const;

    // Selects option n (1-based, clamped) and runs bChange when it differs
    // from the selected one.
    void SetOption(int n);

    // (new option, previous option)
    std::function<void(int nOption, int nOld)> bChange;

    std::vector<Band> aGradient;
    int nClrBoxIn = RGB(255, 255, 255);
    int nClrBoxOut = RGB(128, 128, 128);
    int nClrText = 0;
    int nClrTextSelected = RGB(0, 0, 255);
    int nRound = 8;

    // x of option n's tick in widget pixels.
    int OptionX(int n) const;
    int TrackY() const { return height() * 2 / 5; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int optionAt(int x) const;

    std::vector<QString> options_;
    int nOption_;
};
