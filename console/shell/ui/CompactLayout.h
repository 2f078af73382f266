#pragma once

// The pages of the fixed-size main window hold many frames: their layouts keep narrow
// margins and spacing so that every control gets the room its caption needs.
inline constexpr int kCompactSpacing = 2;

template<typename Layout> Layout *compact(Layout *layout)
{
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(kCompactSpacing);
    return layout;
}

// A layout that only arranges others: no margins of its own.
template<typename Layout> Layout *flush(Layout *layout)
{
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kCompactSpacing);
    return layout;
}
