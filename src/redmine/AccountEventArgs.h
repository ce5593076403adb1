#pragma once

#include "records/AccountReply.h"

#include <memory>

namespace Quorvel::App_Data {

// Raised with Redmine::GetAccountLoaded: the account the API key belongs to.
struct AccountEventArgs
{
    std::shared_ptr<::Quorvel::App_Data::Account> Account;
};

} // namespace Quorvel::App_Data
