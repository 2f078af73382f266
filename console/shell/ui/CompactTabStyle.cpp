#include "shell/ui/CompactTabStyle.h"

int CompactTabStyle::pixelMetric(
    PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    // Half the usual space still keeps the captions apart; the style scales it with the
    // screen's resolution.
    return metric == PM_TabBarTabHSpace ? base / 2 : base;
}
