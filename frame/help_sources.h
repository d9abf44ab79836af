#pragma once
// The help pages' view of the windows' live layouts: each control's cell as
// placed now; a control that is hidden or collapsed has no cell.

#include "frame/help_pages.h"

class CDax3DGraph;
class CDaxLayout;

HelpPageLayout HelpLayoutOf(const CDax3DGraph& window);
// A window laid out by the layout and tool-tip manager.
HelpPageLayout HelpLayoutOf(const CDaxLayout& layout);
