// The editor form of small app icon packs.
#pragma once

#include "IconPackEditor.h"

namespace sigil {

class TSmallAppForm final : public IconPackEditor {
    Q_OBJECT

public:
    static const EditorFormSpec kSpec;
    explicit TSmallAppForm(Dialogs& dialogs, QWidget* parent = nullptr);
};

extern TSmallAppForm* SmallAppForm;

}  // namespace sigil
