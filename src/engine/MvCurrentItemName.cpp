/*
 * Each accessor holds the mutex for its whole body, so a reader never sees a half-written name.
 */
#include "MvCurrentItemName.h"

void MvCurrentItemName::Set(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_name = name;
}

void MvCurrentItemName::Clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_name.clear();
}

std::string MvCurrentItemName::Get() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_name;
}
