#pragma once

#include "records/JsonContractSet.h"
#include "records/Settings.h"

namespace Quorvel::App_Data {

// The contract set of the settings file (written and read through its Settings contract).
// Default() is created once, on first use, safely from any thread.
class SettingsSerializerContext : public JsonContractSet<::Quorvel::App_Data::Settings, ::Quorvel::Timer>
{
public:
    static const SettingsSerializerContext& Default()
    {
        static const SettingsSerializerContext instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::App_Data::Settings> Settings;
    JsonTypeInfo<::Quorvel::Timer> Timer;
};

} // namespace Quorvel::App_Data
