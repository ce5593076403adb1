#pragma once

#include "redmine/RedmineOwner.h"

#include <mutex>

// Stands in for the main window: hands the client a server address and key
// that a test can change between calls, from any thread.
class FakeOwner : public Quorvel::RedmineOwner
{
public:
    FakeOwner(const QString& url = {}, const QString& key = {}) { SetAccess(url, key); }

    void SetAccess(const QString& url, const QString& key)
    {
        std::lock_guard lock(m_mutex);
        m_access = { url, key };
    }

    Quorvel::RedmineAccess CurrentAccess() const override
    {
        std::lock_guard lock(m_mutex);
        return m_access;
    }

private:
    mutable std::mutex m_mutex;
    Quorvel::RedmineAccess m_access;
};
