// The release name, printed in the start-up banner and after the engine name in the "uci" reply.
#pragma once

constexpr const char* VersionText = "0.1";
