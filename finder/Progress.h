#pragma once

#include <QString>

// What the finder is doing, as the window shows it while a discovery or a settings change
// runs, and the last result once it is idle.
struct Progress {
    QString text;
    int step = 0; // of `steps`, counting the one under way
    int steps = 0; // 0 while how far the job has got cannot be told
    bool running = false;

    friend bool operator==(const Progress &, const Progress &) = default;
};
