#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"

namespace Quorvel {

// One user as the server reports it. `api_key` is decoded because the server sends it,
// but nothing may show, log or store it.
struct User
{
    int id = 0;
    QString login;
    bool admin = false;
    QString firstname;
    QString lastname;
    QString mail;
    Quorvel::DateTime created_on;
    Quorvel::DateTime updated_on;
    std::optional<Quorvel::DateTime> last_login_on;
    Quorvel::DateTime passwd_changed_on;
    QString avatar_url;
    std::optional<Quorvel::JsonText> twofa_scheme;
    int status = 0;
    QString api_key;

    static constexpr std::string_view JsonKindName = "User";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &User::id),
            Field<Text>("login", &User::login),
            Field<Boolean>("admin", &User::admin),
            Field<Text>("firstname", &User::firstname),
            Field<Text>("lastname", &User::lastname),
            Field<Text>("mail", &User::mail),
            Field<Date>("created_on", &User::created_on),
            Field<Date>("updated_on", &User::updated_on),
            Field<Nullable<Date>>("last_login_on", &User::last_login_on),
            Field<Date>("passwd_changed_on", &User::passwd_changed_on),
            Field<Text>("avatar_url", &User::avatar_url),
            Field<AnyValue>("twofa_scheme", &User::twofa_scheme),
            Field<Int32>("status", &User::status),
            Field<Text>("api_key", &User::api_key),
        };
    }
};

// The reply to the account request: the user that the API key belongs to.
struct Account
{
    std::shared_ptr<User> user;

    static constexpr std::string_view JsonKindName = "Account";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Object<User>>("user", &Account::user),
        };
    }
};

// The contract set of the reply to the account request.
class AccountContract : public JsonContractSet<::Quorvel::Account, ::Quorvel::User>
{
public:
    static const AccountContract& Default()
    {
        static const AccountContract instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::Account> Account;
    JsonTypeInfo<::Quorvel::User> User;
};

// One page of users. No request reads it; it completes the combined reading configuration.
struct Users
{
    std::optional<QList<std::shared_ptr<User>>> users;
    int total_count = 0;
    int offset = 0;
    int limit = 0;

    static constexpr std::string_view JsonKindName = "Users";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Array<Object<User>>>("users", &Users::users),
            Field<Int32>("total_count", &Users::total_count),
            Field<Int32>("offset", &Users::offset),
            Field<Int32>("limit", &Users::limit),
        };
    }
};

// The contract set of a page of users (no request reads one).
class UsersContract : public JsonContractSet<::Quorvel::Users, ::Quorvel::User>
{
public:
    static const UsersContract& Default()
    {
        static const UsersContract instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::Users> Users;
    JsonTypeInfo<::Quorvel::User> User;
};

} // namespace Quorvel
