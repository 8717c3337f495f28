#pragma once

#include <optional>

#include "NewsGroupDialog.h"

// Asks the person for a group on a news server with the dialog the window has
// set up. A test puts its own chooser in this one's place.
class NewsGroupChooser {
public:
    virtual ~NewsGroupChooser() = default;

    // Shows dialog modally; the group chosen, or nothing when the person cancels.
    virtual std::optional<NewsGroupDialog::Choice> Choose(NewsGroupDialog& dialog);
};
