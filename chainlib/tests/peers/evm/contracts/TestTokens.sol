// SPDX-License-Identifier: MIT
pragma solidity 0.8.28;

// Minimal ERC-20 for a local node. The code is placed with anvil_setCode, so no constructor runs:
// anyone may mint, and a pause switch lets a test make an already-estimated transfer revert.
contract TestToken {
    mapping(address => uint256) public balanceOf;
    mapping(address => mapping(address => uint256)) public allowance;
    uint256 public totalSupply;
    bool public paused;

    event Transfer(address indexed from, address indexed to, uint256 value);
    event Approval(address indexed owner, address indexed spender, uint256 value);

    function decimals() external pure returns (uint8) { return 6; }

    function mint(address to, uint256 value) external {
        totalSupply += value;
        balanceOf[to] += value;
        emit Transfer(address(0), to, value);
    }

    function setPaused(bool value) external { paused = value; }

    function transfer(address to, uint256 value) external returns (bool) {
        _move(msg.sender, to, value);
        return true;
    }

    function transferFrom(address from, address to, uint256 value) external returns (bool) {
        uint256 allowed = allowance[from][msg.sender];
        require(allowed >= value, "allowance");
        allowance[from][msg.sender] = allowed - value;
        _move(from, to, value);
        return true;
    }

    function approve(address spender, uint256 value) public virtual returns (bool) {
        allowance[msg.sender][spender] = value;
        emit Approval(msg.sender, spender, value);
        return true;
    }

    function _move(address from, address to, uint256 value) internal {
        require(!paused, "paused");
        require(balanceOf[from] >= value, "balance");
        balanceOf[from] -= value;
        balanceOf[to] += value;
        emit Transfer(from, to, value);
    }
}

// Like Tether USD: an allowance can only go from zero to a value or from a value to zero.
contract ZeroFirstToken is TestToken {
    function approve(address spender, uint256 value) public override returns (bool) {
        require(value == 0 || allowance[msg.sender][spender] == 0, "non-zero allowance");
        return super.approve(spender, value);
    }
}

interface IERC20Like {
    function transferFrom(address from, address to, uint256 value) external returns (bool);
}

// Stand-in for the THORChain/Maya router: pulls the approved tokens to the vault.
contract TestRouter {
    event Deposit(address indexed to, address indexed asset, uint256 amount, string memo);

    function depositWithExpiry(address payable vault, address asset, uint256 amount, string memory memo,
                               uint256 expiration) external payable {
        require(block.timestamp < expiration, "expired");
        require(IERC20Like(asset).transferFrom(msg.sender, vault, amount), "transferFrom");
        emit Deposit(vault, asset, amount, memo);
    }
}
