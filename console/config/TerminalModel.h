#pragma once

// Positions of the model list "Tipo de Terminal"; -1 (None) until the operator picks one.
enum class TerminalModel {
    None = -1,
    CatracaZPT = 0,
    TerminalZPT = 1,
    CatracaZPT2 = 2,
    TotemZPT = 3,
    TerminalVexa = 4,
    TerminalZPT2 = 5,
};

// How reader modes travel to the terminal: turnstiles use I/E/S/C, door terminals P/S/D.
enum class ReaderCodeForm { Turnstile, Door };

inline TerminalModel terminalModelAt(int index)
{
    return index >= 0 && index <= 5 ? static_cast<TerminalModel>(index) : TerminalModel::None;
}

inline ReaderCodeForm readerCodeFormFor(TerminalModel model)
{
    switch (model) {
    case TerminalModel::TerminalZPT:
    case TerminalModel::TotemZPT:
    case TerminalModel::TerminalVexa:
    case TerminalModel::TerminalZPT2:
        return ReaderCodeForm::Door;
    case TerminalModel::None:
    case TerminalModel::CatracaZPT:
    case TerminalModel::CatracaZPT2:
        break;
    }
    return ReaderCodeForm::Turnstile;
}
