/*
 * Settles a run's evaluation once and keeps the network's hash, against which each worker then
 * compares its own engine. A network loaded from a file here is only inspected and is freed on
 * return, so every engine loads that file again for itself.
 */
#include "tools/datagen/evaluation_choice.h"

#include <memory>

#include "full/embedded_net.h"
#include "full/nnue.h"

namespace zk_tools {

bool choose_evaluation(const std::string& evalfile, EVALUATION_CHOICE& choice, std::string& error) {
  choice = EVALUATION_CHOICE();
  std::unique_ptr<full::NNUE_NET> file_net;
  if (!evalfile.empty()) {
    file_net = full::NNUE_NET::from_file(evalfile, error);
    if (!file_net) return false;
  }
  const full::NNUE_NET* net = file_net ? file_net.get() : full::embedded_network();
  if (!net) {
    choice.m_description = "hand-written";
    return true;
  }
  choice.m_network = true;
  choice.m_hash = net->hash();
  choice.m_description = "network " + net->describe();
  choice.m_source = file_net ? ", from " + evalfile : ", embedded in the build";
  return true;
}

std::string set_up_worker_engine(full::FULL_ENGINE& engine, int hash_mb, const std::string& evalfile,
                                 const EVALUATION_CHOICE& choice) {
  std::string message;
  engine.set_option("Hash", std::to_string(hash_mb), message);
  if (!evalfile.empty()) engine.set_option("EvalFile", evalfile, message);
  // The kinds are compared first: once they agree and a network is expected, engine.net() cannot
  // be null when its hash is read.
  if (choice.m_network != (engine.net() != nullptr) || (choice.m_network && engine.net()->hash() != choice.m_hash))
    return message.empty() ? "not the network checked" : message;
  return "";
}

}  // namespace zk_tools
