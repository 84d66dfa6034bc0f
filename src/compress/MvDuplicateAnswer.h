// What to do when a new item's name clashes with an item already listed
// (names equal without regard to ASCII case). The values are the ones the
// duplicate question's buttons have always stood for.
#pragma once

enum class MvDuplicateAnswer : int {
    Replace = 0,  // the new source replaces the data of the listed item
    Skip = 1,     // the new source is dropped
    Abort = 2,    // the whole compression stops with E_ABORT
};
