// The editor form of category icon packs.
#pragma once

#include "IconPackEditor.h"

namespace sigil {

class TCatForm final : public IconPackEditor {
    Q_OBJECT

public:
    static const EditorFormSpec kSpec;
    explicit TCatForm(Dialogs& dialogs, QWidget* parent = nullptr);
};

extern TCatForm* CatForm;

}  // namespace sigil
