#pragma once

#include "app/core/MessageBoxes.h"

namespace app {

// Real boxes on the screen.
class QtMessageBoxes : public MessageBoxes {
public:
    bool confirm(const QString& text) override;
    void information(const QString& text) override;
    void plain(const QString& text) override;
};

} // namespace app
