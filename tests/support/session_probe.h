#pragma once

#include "platform/cloudai/cloudai.h"
#include "tagging/tagging_session.h"

// What tests reach of a tagging session beyond its own members: its cloud-AI client, to read
// the settings the session handed it and to shorten the three-minute time-outs.
class TaggingSessionProbe {
public:
    static cloudai::CloudAI& client(TaggingSession& session) { return *session.CloudAI1; }
};
