#pragma once

#include <QProxyStyle>

// The application's style with less padding beside each tab's caption, so that the pages of
// the fixed-size main window all have their tab in sight at once.
class CompactTabStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
        const QWidget *widget = nullptr) const override;
};
