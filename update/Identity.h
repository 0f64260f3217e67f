#pragma once

// The one instrument model this updater serves: the "%s" of every message that names it. Built
// in, never configured.
inline constexpr char kModelName[] = "Lumaro";
