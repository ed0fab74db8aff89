/*
 * Presents two PlayClocks as one pair, each answering for its own side.
 */
#include "runnerclock.h"

void ChargedClocks::reset(const TimeControl &white, const TimeControl &black)
{
    m_clock[0].setControl(white);
    m_clock[1].setControl(black);
    for (PlayClock &c : m_clock)
        c.reset();
}

TimePhaseState ChargedClocks::phaseState() const
{
    // Each clock advances only its mover's entry, so each side's is read from its own clock.
    return TimePhaseState{m_clock[0].phaseState()[0], m_clock[1].phaseState()[1]};
}

void ChargedClocks::setPhaseState(const TimePhaseState &st)
{
    for (PlayClock &c : m_clock)
        c.setPhaseState(st);
}
