#include "MvVolumeDiagnosis.h"

#include <algorithm>

#include "MvVolumeName.h"

void MvVolumeDiagnosis::Begin(const std::string& openName)
{
    *this = MvVolumeDiagnosis();
    m_openName = openName;
}

void MvVolumeDiagnosis::NoteMissing(const std::string& name, bool nextExists)
{
    const bool known = std::any_of(m_missing.begin(), m_missing.end(),
                                   [&](const Asked& asked) { return asked.name == name; });
    if (!known) {
        m_missing.push_back({name, nextExists});
    }
}

void MvVolumeDiagnosis::NoteHandedOut(const std::string& name, std::uint64_t size)
{
    m_handedOut[name] = size;
}

void MvVolumeDiagnosis::NoteOpened(bool opened)
{
    m_missingAtFailure = !opened && !m_missing.empty() ? m_missing.back().name : std::string();
}

std::string MvVolumeDiagnosis::MissingBeforePresent() const
{
    for (const Asked& asked : m_missing) {
        if (asked.nextExists) {
            return asked.name;
        }
    }
    return std::string();
}

std::string MvVolumeDiagnosis::Missing(bool setCutShort) const
{
    const std::string beforePresent = MissingBeforePresent();
    if (!beforePresent.empty() || m_missing.empty()) {
        return beforePresent;
    }
    return GoesOnAfter(PresentVolumes(), setCutShort) ? m_missing.back().name : std::string();
}

bool MvVolumeDiagnosis::GoesOnAfter(const std::vector<Volume>& volumes, bool setCutShort) const
{
    // A set's volumes are all of one size but the last: when the last one
    // present is shorter than the first, the set ends there, and whatever
    // was cut short was damaged, not continued in a volume that is missing.
    if (volumes.size() >= 2 && volumes.back().size < volumes.front().size) {
        return false;
    }
    // A set that would not open for want of the volume asked for after its
    // last one present, which is a whole one: that volume was to carry on.
    if (volumes.size() >= 2 && !m_missingAtFailure.empty() && m_missingAtFailure == m_missing.back().name) {
        return true;
    }
    return setCutShort || m_cutShort;
}

std::vector<MvVolumeDiagnosis::Volume> MvVolumeDiagnosis::PresentVolumes() const
{
    std::vector<Volume> volumes;
    const MvVolumeName opened(m_openName);
    if (opened.GetStyle() != MvVolumeName::Style::Numbered && opened.GetStyle() != MvVolumeName::Style::RarPart) {
        return volumes;
    }
    for (std::string name = opened.First(); !name.empty(); name = MvVolumeName(name).Next()) {
        const auto handed = m_handedOut.find(name);
        if (handed == m_handedOut.end()) {
            break;
        }
        volumes.push_back({name, handed->second});
    }
    return volumes;
}

std::string MvVolumeDiagnosis::Cut() const
{
    // A volume missing before one that exists explains the failure itself.
    if (!MissingBeforePresent().empty()) {
        return std::string();
    }
    // With two volumes, the first alone shows the size the set was cut at.
    const std::vector<Volume> volumes = PresentVolumes();
    if (volumes.size() < 3) {
        return std::string();
    }
    std::uint64_t cutAt = 0;
    for (std::size_t i = 0; i + 1 < volumes.size(); ++i) {
        cutAt = std::max(cutAt, volumes[i].size);
    }
    for (std::size_t i = 0; i + 1 < volumes.size(); ++i) {
        if (volumes[i].size < cutAt) {
            return volumes[i].name;
        }
    }
    return std::string();
}
