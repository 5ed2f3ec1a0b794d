// What a change of the slots from files or pictures came to. The slot set changes the slots
// and tells nobody; an editor shows this to the user, the tool prints it.
#pragma once

#include <QString>
#include <QStringList>

namespace sigil {

struct SlotOutcome {
    bool done = false;   // all that was asked went into the slots, files beyond slot 15 aside
    int loaded = 0;      // pictures that went into slots
    QStringList errors;  // why pictures were not taken, each naming its file, in order
    QString notice;      // what the user is told after the errors (files beyond slot 15)

    static SlotOutcome Taken() { return {true, 1, {}, {}}; }
    static SlotOutcome Refused(const QString& error) { return {false, 0, {error}, {}}; }

    explicit operator bool() const { return done; }
    // Another outcome's messages after this one's.
    void Add(const SlotOutcome& later) {
        loaded += later.loaded;
        errors += later.errors;
    }
};

}  // namespace sigil
