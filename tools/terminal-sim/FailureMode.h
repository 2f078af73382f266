#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// How a simulated terminal misbehaves towards the rows the console streams to it, one kind
// per fault that the console's bulk senders must survive. Rows are counted from 1 within each
// transfer (each 40, 42, 48 or 60 the terminal accepts starts a new count).
struct FailureMode {
    enum class Kind {
        None, // acknowledges every row with 0x06
        NoAck, // never acknowledges a row; everything else is answered
        NakOnRow, // answers row `row` with 0x15 instead of 0x06
        SilentAfter, // acknowledges `row` rows, then answers nothing at all until reset
        GarbageReply, // answers each row with random bytes from a fixed seed
    };

    Kind kind = Kind::None;
    int row = 0;

    static constexpr FailureMode None() { return {}; }
    static constexpr FailureMode NoAck() { return { Kind::NoAck, 0 }; }
    static constexpr FailureMode NakOnRow(int n) { return { Kind::NakOnRow, n }; }
    static constexpr FailureMode SilentAfter(int n) { return { Kind::SilentAfter, n }; }
    static constexpr FailureMode GarbageReply() { return { Kind::GarbageReply, 0 }; }

    // The command-line spelling: none, no-ack, nak-on-row=N (N >= 1), silent-after=N (N >= 0),
    // garbage. Anything else gives nothing.
    static std::optional<FailureMode> parse(QStringView text);
    QString toString() const;

    friend bool operator==(const FailureMode &, const FailureMode &) = default;
};
