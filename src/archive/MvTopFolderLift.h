// A tarball read as it is decoded cannot be listed before it is extracted, so
// whether all of it lies in one top folder named like the archive (proj.tar.gz
// holding proj/…) is only known once it is out. Then that folder takes the
// place of the folder made for the archive, as a listed archive's items are
// written straight into it: proj/… rather than proj/proj/….
#pragma once

#include <string>

class MvTopFolderLift {
public:
    // destination holds the run's output and nothing else. Lifts when it holds
    // only a real folder named stem, and no symbolic link inside that folder
    // leads above it (such a link would point elsewhere once lifted) or on
    // through another link (then where it ends is not plain from its text). True
    // when lifted; otherwise, or should a rename fail, the tree is as it was.
    static bool Lift(const std::string& destination, const std::string& stem);

    // Whether a relative link target, read from a link linkDepth folders
    // below the top folder, stays inside the top folder.
    static bool TargetStaysBelow(const std::string& target, int linkDepth);
    // Whether a relative link target, followed from folder (where the link
    // lies, whose own path holds no link), goes on through another link:
    // the kernel follows that one first ("up/.." is up's target's parent),
    // so counting the components says nothing about where it ends. Every
    // ".." must stay below the top folder (TargetStaysBelow) first.
    static bool PassesThroughLink(const std::string& folder, const std::string& target);

private:
    static bool OnlyEntryIsFolder(const std::string& destination, const std::string& stem);
    static bool LinksStayInside(const std::string& folder);
};
