#pragma once
// A key held down repeats as pairs of release and press that the X server stamps with one time. Qt
// marks the pair as a repeat only when it has already read the press when it takes the release, and
// often it has not: each repeat then comes as a new press, and a key that acts once per press (a
// shortcut, Enter or Space on a button) acts again and again while it is held.
//
// MarkKeyRepeats puts a filter in front of the program's own ones that marks such a press as the
// repeat it is: a press of the key last released at that very time. A shortcut is not matched by it
// (one press, one action however long the key is held); widgets get it as an auto-repeated press.

class QEvent;
class QObject;

namespace common {

// Installs the filter on the application, or moves it in front of the filters installed since.
void MarkKeyRepeats();
// Where it is installed, moves it in front of the filters installed since (the input keeper, which
// judges the keys it is given as they are marked).
void KeepKeyRepeatsMarkedFirst();

// The filter's judgement for one event: true when it was taken (the press is delivered again,
// marked, to the same receiver; a shortcut's override is accepted). For the tests.
bool MarkKeyRepeat(QObject* receiver, QEvent* event);

}  // namespace common
