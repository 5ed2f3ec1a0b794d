// The editor form of large app icon packs.
#pragma once

#include "IconPackEditor.h"

namespace sigil {

class TLargeAppForm final : public IconPackEditor {
    Q_OBJECT

public:
    static const EditorFormSpec kSpec;
    explicit TLargeAppForm(Dialogs& dialogs, QWidget* parent = nullptr);
};

extern TLargeAppForm* LargeAppForm;

}  // namespace sigil
