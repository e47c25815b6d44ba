/*
 * Keeps one table that maps each swapper type to a shared object, built on the first call and
 * reused by later ones.
 */
#include <chainlib/swaps/maya/maya_swaps.h>
#include <chainlib/swaps/uniswap/uniswap.h>

namespace chainlib {

const std::map<SwapperType, std::shared_ptr<Swapper>>& swapperClass() {
  static const std::map<SwapperType, std::shared_ptr<Swapper>> table{
      {SwapperType::maya, std::make_shared<MayaSwaps>()},
      {SwapperType::thor, std::make_shared<ThorSwaps>()},
      {SwapperType::uniswap, std::make_shared<Uniswap>()}};
  return table;
}

}  // namespace chainlib
