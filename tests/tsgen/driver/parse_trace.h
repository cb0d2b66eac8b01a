// The runtime's parse log of both records on one input, and where the two
// logs first diverge once state numbers are set aside: this names the token,
// the states and the action at which our tables first act differently.
#pragma once

#include <tree_sitter/api.h>

#include <string>
#include <vector>

std::vector<std::string> parse_log(TSParser *parser, const std::string &text, unsigned timeout_seconds);

// Multi-line description of the first divergence of two logs, or a note that
// they agree (then the trees differ only in node metadata).
std::string describe_log_divergence(const std::vector<std::string> &shipped, const std::vector<std::string> &ours,
                                    const std::string &indent);
