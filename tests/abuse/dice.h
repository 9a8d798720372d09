// The chances of an abuse run, and the settings by which tools/abuse makes a long run of the short one.
#pragma once

#include <QRandomGenerator>

#include <iterator>

inline int setting(const char* variable, int inShortRun)
{
    return qEnvironmentVariableIsSet(variable) ? qEnvironmentVariableIntValue(variable) : inShortRun;
}

class Dice {
public:
    Dice() : m_generator(quint32(setting("ABUSE_SEED", 1))) {}

    // From 0 to one less than `count`; 0 if there is no choice.
    int below(qsizetype count) { return count > 0 ? m_generator.bounded(int(count)) : 0; }
    int between(int lowest, int highest) { return lowest + below(highest - lowest + 1); }
    bool percent(int chance) { return below(100) < chance; }

    template <class Choices>
    auto among(const Choices& choices)
    {
        return choices[below(std::ssize(choices))];
    }

private:
    QRandomGenerator m_generator;
};
